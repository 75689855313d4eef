/*
 * Offers a text field for an Exif key, with suggestions from a fixed table that names each key in
 * German and English. Typed text goes to the owner's callback as it stands, and the table is
 * searched by key and by the label in the interface language. A suggestion travels as one string,
 * the key and its label parted by a line break. When it is picked, the key is cut out again,
 * written into the field and reported through the same callback, so the owner receives a key and
 * never a label.
 */
#include "features/file_manager/widget/exfi_select_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "corvanta_ui/autocomplete.h"
#include "utils/localization.h"

namespace corvanta {

// The list is built at the first call and kept until the program ends, so the reference stays
// valid and callers may hold on to it.
const std::vector<ExifOption>& exifList() {
    static const std::vector<ExifOption> list = [] {
        // Each row holds the key, the German label and the English label, in this order; swapping
        // two would put a label under the wrong language. The order of the rows is the order of
        // the suggestions.
        const char* rows[][3] = {
            {"Image Make", "Kamerahersteller", "Camera manufacturer"},
            {"Image Model", "Kameramodell", "Camera model"},
            {"Image Orientation", "Bildorientierung", "Orientation of the image"},
            {"Image XResolution", "Horizontale Auflösung", "Horizontal resolution"},
            {"Image YResolution", "Vertikale Auflösung", "Vertical resolution"},
            {"Image ResolutionUnit", "Auflösungseinheit", "Resolution unit"},
            {"Image Software", "Verwendete Software", "Software used to process the image"},
            {"Image DateTime", "Datum und Uhrzeit der Bildaufnahme",
             "Date and time of image creation"},
            {"Image HostComputer", "Host-Computer", "Host computer"},
            {"Image ExifOffset", "Offset zum Beginn der Exif-Daten",
             "Offset to the start of Exif data"},
            {"EXIF ExposureTime", "Belichtungszeit", "Exposure time"},
            {"EXIF FNumber", "Blendenöffnung", "F-number"},
            {"EXIF ExposureProgram", "Belichtungsprogramm", "Exposure program"},
            {"EXIF ISOSpeedRatings", "ISO-Empfindlichkeit", "ISO speed ratings"},
            {"EXIF ExifVersion", "Exif-Version", "Exif version"},
            {"EXIF DateTimeOriginal", "Datum und Uhrzeit der ursprünglichen Bildaufnahme",
             "Date and time of original image creation"},
            {"EXIF DateTimeDigitized", "Datum und Uhrzeit der digitalen Bildaufnahme",
             "Date and time of digital image creation"},
            {"EXIF OffsetTime", "Zeitversatz", "Time offset"},
            {"EXIF OffsetTimeOriginal", "Zeitversatz der ursprünglichen Bildaufnahme",
             "Time offset of original image creation"},
            {"EXIF OffsetTimeDigitized", "Zeitversatz der digitalen Bildaufnahme",
             "Time offset of digital image creation"},
            {"EXIF ComponentsConfiguration", "Komponentenkonfiguration", "Component configuration"},
            {"EXIF ShutterSpeedValue", "Verschlussgeschwindigkeit", "Shutter speed value"},
            {"EXIF ApertureValue", "Blendenwert", "Aperture value"},
            {"EXIF BrightnessValue", "Helligkeitswert", "Brightness value"},
            {"EXIF ExposureBiasValue", "Belichtungskorrekturwert", "Exposure bias value"},
            {"EXIF MeteringMode", "Belichtungsmessmodus", "Metering mode"},
            {"EXIF Flash", "Blitzstatus", "Flash status"},
            {"EXIF FocalLength", "Brennweite", "Focal length"},
            {"EXIF SubjectArea", "Bereich des Motivs", "Subject area"},
            {"EXIF MakerNote", "Hersteller-Notiz", "Maker note"},
            {"EXIF SubSecTimeOriginal", "Untersekundenzeit der ursprünglichen Bildaufnahme",
             "Sub-second time of original image creation"},
            {"EXIF SubSecTimeDigitized", "Untersekundenzeit der digitalen Bildaufnahme",
             "Sub-second time of digital image creation"},
            {"EXIF FlashPixVersion", "FlashPix-Version", "FlashPix version"},
            {"EXIF ColorSpace", "Farbraum", "Color space"},
            {"EXIF ExifImageWidth", "Exif-Bildbreite", "Exif image width"},
            {"EXIF ExifImageLength", "Exif-Bildhöhe", "Exif image length"},
            {"EXIF SensingMethod", "Sensortyp", "Sensing method"},
            {"EXIF SceneType", "Szenentyp", "Scene type"},
            {"EXIF ExposureMode", "Belichtungsmodus", "Exposure mode"},
            {"EXIF WhiteBalance", "Weißabgleich", "White balance"},
            {"EXIF FocalLengthIn35mmFilm", "Brennweite (35-mm-Äquivalent)",
             "Focal length (35mm equivalent)"},
            {"EXIF SceneCaptureType", "Aufnahmemodus", "Scene capture type"},
            {"EXIF LensSpecification", "Objektivspezifikation", "Lens specification"},
            {"EXIF LensModel", "Objektivmodell", "Lens model"},
        };
        std::vector<ExifOption> out;
        // The labels contain umlauts, as in "Auflösung", so the texts are read as UTF-8.
        for (const auto& row : rows)
            out.push_back({QString::fromUtf8(row[0]),
                           {{QStringLiteral("de"), QString::fromUtf8(row[1])},
                            {QStringLiteral("en"), QString::fromUtf8(row[2])}}});
        return out;
    }();
    return list;
}

// Finds the options whose key or label contains the text anywhere, in any case. With "blende" and
// "de" these are EXIF FNumber (Blendenöffnung) and EXIF ApertureValue (Blendenwert); with "en"
// there are none.
std::vector<ExifOption> exifOptionsFor(const QString& text, const QString& language) {
    // An empty field offers the whole table, so the keys can be browsed without typing.
    if (text.isEmpty()) return exifList();
    const QString needle = text.toLower();
    std::vector<ExifOption> out;
    for (const ExifOption& option : exifList()) {
        // A language the table lacks gives an empty label, which cannot contain the text, so only
        // the key can match then.
        if (option.key.toLower().contains(needle) ||
            option.labels.value(language).toLower().contains(needle))
            out.push_back(option);
    }
    return out;
}

namespace {

// Reduces the locale to one of the two languages of the table: "de_AT" gives "de", and whatever
// does not begin with "de" gives "en". Any other value would leave the labels empty.
QString uiLanguage() {
    return Localization::instance().locale().startsWith(QLatin1String("de")) ? QStringLiteral("de")
                                                                             : QStringLiteral("en");
}

}  // namespace

ExfiSelectField::ExfiSelectField(std::function<void(const QString&)> onChanged,
                                 const QString& value, QWidget* parent)
    : QWidget(parent), onChanged_(std::move(onChanged)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(corvanta::tr("file_manager.tags_management.exif_value"), this);
    column->addWidget(label);
    edit_ = new QLineEdit(value, this);
    // The label is a separate widget that is not tied to the field, so its text is also given to
    // screen readers as the field's name.
    edit_->setAccessibleName(label->text());
    column->addWidget(edit_);
    // textEdited reports only what the user types, not texts set by code. The starting value is
    // therefore not reported back as a change.
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (onChanged_) onChanged_(text);
    });
    options_ = new CvAutocomplete(
        edit_,
        [](QString text, int) -> QCoro::Task<QVariantList> {
            QVariantList out;
            // The language is asked for at each search, so suggestions follow a change of locale
            // without a new field.
            for (const ExifOption& option : exifOptionsFor(text, uiLanguage()))
                out << QVariant(option.key + QLatin1Char('\n') + option.labels.value(uiLanguage()));
            co_return out;
        },
        [](const QVariant& option) { return option.toString(); }, this);
    options_->setMaxPanelHeight(150);
    // Takes the place of writing the whole option into the field, which would put the label there
    // as well.
    options_->setWriter([this](const QVariant& option) {
        // The part before the first line break: "EXIF Flash", a line break and "Blitzstatus" give
        // "EXIF Flash". This relies on keys having no line break of their own.
        const QString key = option.toString().section(QLatin1Char('\n'), 0, 0);
        edit_->setText(key);
        // setText does not raise textEdited, so without this call the owner would not learn of a
        // picked key.
        if (onChanged_) onChanged_(key);
    });
}

}  // namespace corvanta
