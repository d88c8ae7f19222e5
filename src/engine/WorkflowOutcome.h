#pragma once

#include "engine/ResultLine.h"

#include <optional>
#include <string>

namespace quillet::engine {

// How a document workflow ended, as a value the engine acts on: the engine alone posts the line,
// keeps the failure text, brings the window up and re-arms the timers.
struct WorkflowOutcome {
    enum class Kind {
        Done,    // the document was issued, reprinted or cancelled
        Refused, // the device or the authority answered no
        Failed,  // the operation could not be carried out (no answer, a missing file, ...)
    };

    Kind kind = Kind::Done;
    // The line to post for the sale, if the operation reports one.
    std::optional<ResultLine> line;
    // When the post fails the log pane is cleared too: the lines whose failure to post the
    // workflows always swallowed. Every line that cannot be posted waits in the outbox.
    bool clearPaneIfPostFails = false;
    // Why it did not succeed, in Portuguese (DrvMensagemErro); empty when it did.
    std::string message;
    // Bring the main window up (a failure wants the person's attention).
    bool showWindow = false;

    [[nodiscard]] bool ok() const { return kind == Kind::Done; }

    // Success, posting `line`.
    [[nodiscard]] static WorkflowOutcome done(ResultLine line, bool clearPaneIfPostFails = false) {
        WorkflowOutcome o;
        o.line = std::move(line);
        o.clearPaneIfPostFails = clearPaneIfPostFails;
        return o;
    }
    // A failure (or refusal) with its own text, posting `line` when there is one, and bringing
    // the window up.
    [[nodiscard]] static WorkflowOutcome failed(std::string message, std::optional<ResultLine> line,
                                                bool clearPaneIfPostFails = false, Kind kind = Kind::Failed) {
        WorkflowOutcome o;
        o.kind = kind;
        o.message = std::move(message);
        o.line = std::move(line);
        o.clearPaneIfPostFails = clearPaneIfPostFails;
        o.showWindow = true;
        return o;
    }
};

} // namespace quillet::engine
