#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

#include "utils/pdf_module.h"

namespace corvanta {

class LogUtils;

class PdfUtils {
public:
    // A short English text of a PDF loading error, for logs and messages.
    static QString errorText(pdf::LoadError error);

    // Whether a local file is worth treating as a document with text: files over 5 MiB count
    // without a look inside; otherwise only PDF files with at least one line of text. Never
    // fails: a file that cannot be read as a PDF answers false and is reported through
    // `reports` (to the local log only without it); the answer comes once the report is sent.
    static QCoro::Task<bool> hasText(QString path, LogUtils* reports = nullptr);
};

}  // namespace corvanta
