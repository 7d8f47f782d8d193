#include "marl.h"
