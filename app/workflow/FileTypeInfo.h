// What one row of the file-type page is built from.
#pragma once

#include <QString>

struct FileTypeInfo {
    int fileType = 0;  // the row's bit of the file-type filter mask
    QString name;
    QString iconPath;  // under the application folder
    QString examples;
};
