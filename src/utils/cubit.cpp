#include "utils/cubit.h"
