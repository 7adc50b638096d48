// Lists a folder as the file list does (mask "*.log;*.zlg", hidden and special files left
// out, sorted ignoring case) and prints the names: the whole-process figure that
// compare.sh sets against ls on the same folder.
#include "ui/frame/FileList.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zarv-list DIR\n");
        return 2;
    }
    const QStringList names =
        FileList::readFileNames(QString::fromLocal8Bit(argv[1]), FileList::DefaultMask);
    QByteArray out;
    for (const QString &name : names)
        out += name.toLocal8Bit() + '\n';
    std::fwrite(out.constData(), 1, static_cast<std::size_t>(out.size()), stdout);
    return 0;
}
