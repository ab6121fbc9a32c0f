#include "jet/connection.h"
