#include "ui/reports/ResultGrid.h"
#include "ui/common/ErrorBox.h"
