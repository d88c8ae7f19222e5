# Warnings and sanitizers are interface targets that each of our targets links PRIVATE, so they
# never leak into consumers or third-party code.
add_library(quillet_warnings INTERFACE)
target_compile_options(quillet_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wcast-align -Wunused -Woverloaded-virtual
  -Wnull-dereference -Wimplicit-fallthrough
  $<$<BOOL:${QUILLET_WERROR}>:-Werror>
  # GCC 12 reports std::string concatenation at -O2 as overlapping memcpy (GCC bug 105329).
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)

add_library(quillet_sanitizers INTERFACE)
if(QUILLET_SANITIZE)
  target_compile_options(quillet_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(quillet_sanitizers INTERFACE -fsanitize=address,undefined)
endif()
if(QUILLET_BUILD_FUZZERS)
  # Coverage instrumentation for everything a fuzz target reaches, not just the target's file.
  target_compile_options(quillet_sanitizers INTERFACE -fsanitize=fuzzer-no-link,address,undefined)
  target_link_options(quillet_sanitizers INTERFACE -fsanitize=address,undefined)
endif()

# quillet_add_module(<name> SOURCES ... [DEPENDS ...]): one static library per core module.
function(quillet_add_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  add_library(quillet-${name} STATIC ${ARG_SOURCES})
  target_include_directories(quillet-${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(quillet-${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS}
    quillet_warnings quillet_sanitizers)
  set_target_properties(quillet-${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()
