#include "analysis/PlayerReport.h"
#include "text/LogLines.h"
