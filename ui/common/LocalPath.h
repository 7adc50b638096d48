#pragma once
// A path as the core and the system take it: the file name's bytes in the encoding Qt uses for
// file names. The one place where a QString path becomes bytes.

#include <QFile>

#include <string>

inline std::string localPath(const QString &path) { return QFile::encodeName(path).toStdString(); }
