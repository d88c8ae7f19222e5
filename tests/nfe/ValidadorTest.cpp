#include "Apoio.h"
