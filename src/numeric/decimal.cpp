#include "numeric/decimal.h"
