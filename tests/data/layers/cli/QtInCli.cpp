#include <QtCore/QFile>
#include "analysis/ReportFormat.h"
