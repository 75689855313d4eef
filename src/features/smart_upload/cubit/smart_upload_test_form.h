#pragma once

// The details form of smart upload for holder tests, kept in two maps like the real one.
#include <QVariantMap>

#include "features/smart_upload/models/smart_upload_state.h"

namespace corvanta::test {

class SmartUploadTestForm : public ISmartUploadForm {
public:
    QVariantMap current;
    QVariantMap saved;
    // What saveAndValidate answers.
    bool valid = true;

    QVariantMap currentValues() const override { return current; }
    QVariantMap savedValues() const override { return saved; }
    void save() override { saved = current; }
    bool saveAndValidate() override {
        save();
        return valid;
    }
    void patch(const QVariantMap& values) override {
        for (auto it = values.begin(); it != values.end(); ++it)
            current.insert(it.key(), it.value());
    }
};

}  // namespace corvanta::test
