#pragma once

#include <QStringList>
#include <functional>
#include <vector>

#include "corvanta_ui/text_value.h"

namespace corvanta {

// A stretch of a token text: plain text or a token "<content>" (start and end in the text).
struct TokenSpan {
    int start = 0;
    int end = 0;
    bool token = false;
    QString content;
};
// The plain stretches (empty ones left out) and tokens of a text, in order.
std::vector<TokenSpan> tokenSpans(const QString& text);

// Common rules of the two token controllers: tokens are "<content>", a blank or a comma after
// a word closes it into a token, and the caret never rests inside a token.
class TokenController {
public:
    virtual ~TokenController() = default;
    const TextValue& value() const { return value_; }
    QString text() const { return value_.text; }
    // Every edit passes here (see the .cpp for the rules).
    void setValue(const TextValue& next);
    // A programmatic change of the text: the caret is treated as absent (−1).
    void setText(const QString& text) { setValue({text, -1, -1}); }

    // Normalises an edited text: drops characters outside the alphabet and stray brackets and
    // turns each word followed by a blank or a comma into a token.
    QString transformStringToTag(const QString& text) const;
    // The caret's new place: just behind a token when moving forward into it, at its start
    // when moving backward.
    virtual int calcNewCursorPosition(const QString& text, int position, bool forward) const;

protected:
    virtual bool allowed(QChar c) const = 0;
    // A normalised text the controller refuses or mends; the result is stored.
    virtual QString accept(const QString& previous, const QString& normalised) const {
        (void)previous;
        return normalised;
    }
    TextValue value_;
};

class TagsEditingController : public TokenController {
public:
    QStringList tags() const { return getTags(value_.text); }

    static QString transformStringToTagAll(const QString& text);
    static bool checkDuplicateTags(const QString& text);
    static QString removeDuplicateTags(const QString& text);
    static QStringList getTags(const QString& text);
    static QString getTagAtIndex(const QString& text, int position);
    static QString replaceTagAtIndex(const QString& text, int position, const QString& replacement);
    // The text with every repeated tag left as plain text; the first of each stays a token.
    static QString plainRepeats(const QString& text);

protected:
    bool allowed(QChar c) const override;
    QString accept(const QString& previous, const QString& normalised) const override;
};

class EmailEditingController : public TokenController {
public:
    explicit EmailEditingController(std::function<void()> onEmailRemoved = {})
        : onEmailRemoved_(std::move(onEmailRemoved)) {}

    QString emails() const;
    void init(const QString& value);
    void addEmail(const QString& address);
    void removeEmail(const QString& address);

    int calcNewCursorPosition(const QString& text, int position, bool forward) const override;
    static QStringList extractValues(const QString& text);
    static QString getValueByIndex(const QString& text, int position);
    static QList<int> searchIndexes(const QString& text, const QString& fragment);
    static int getNearestIndex(const QList<int>& positions, int position);

protected:
    bool allowed(QChar c) const override;

private:
    std::function<void()> onEmailRemoved_;
};

}  // namespace corvanta
