#pragma once

#include <QString>

namespace corvanta {

class PdfUtils {
public:
    // Whether a local file is worth treating as a document with text: files over 5 MiB count
    // without a look inside; otherwise only PDF files with at least one line of text. Never
    // fails: a file that cannot be read as a PDF answers false and is reported.
    static bool hasText(const QString& path);
};

}  // namespace corvanta
