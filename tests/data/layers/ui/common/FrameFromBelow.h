#include "ui/frame/MainWindow.h"
