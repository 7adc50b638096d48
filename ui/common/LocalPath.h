#pragma once
// A path as the core and the system take it: the file name's bytes. Qt 6 decodes file names as
// UTF-8 and turns every byte that is not UTF-8 into U+FFFD, so that "lat\xe4in.log" would come
// back as another file's name. Here such a byte b is kept in the QString as the lone surrogate
// U+DC00 + b (no UTF-8 decodes to one) and goes back to b on the way to the system. The one
// place where a path changes between bytes and a QString.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <string>
#include <string_view>

// The name's bytes as a QString that localPath() gives back byte for byte.
QString pathFromLocal(std::string_view bytes);
// The bytes of a path made by pathFromLocal(); other text as UTF-8.
std::string localPath(const QString &path);
// The path to show: each byte that is not UTF-8 as U+FFFD.
QString shownPath(const QString &path);
// The process's current directory.
QString currentLocalFolder();
// Whether the path names a regular file (links followed).
bool isLocalFile(const QString &path);
// A path for the settings, which keep text as UTF-8: a name that is not UTF-8 goes as its bytes.
QVariant pathSetting(const QString &path);
// A path read back from the settings, in either form.
QString pathFromSetting(const QVariant &value);
// The names in folder dir, as pathFromLocal() gives them, of the entries that are folders
// (folders true) or regular files, links followed, for which keep(name bytes) holds; dot files
// are left out. Read in one pass: only links, and file systems that give no type, cost a stat.
// When the folder cannot be read: no names, and the system's reason in error.
QStringList localEntries(const QString &dir, bool folders, const std::function<bool(const char *)> &keep,
                         QString *error = nullptr);
