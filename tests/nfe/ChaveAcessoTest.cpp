#include "nfe/ChaveAcesso.h"

#include <gtest/gtest.h>
