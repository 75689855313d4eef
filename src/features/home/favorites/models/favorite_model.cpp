/*
 * Reads, writes, hashes and prints one favourite, a folder or a search view held in a shared const
 * variant. fromJson picks the kind from runtimeType and hands the object to the matching reader,
 * whose helpers throw a JsonFieldError for a missing or mistyped member. toJson writes the same
 * member names and runtimeType values, so both sides must change together. The record is const
 * once built, so a changed favourite is made as a new one through the factories.
 */
#include "features/home/favorites/models/favorite_model.h"

#include <QHashFunctions>

#include "utils/json_fields.h"

namespace corvanta {
namespace {

const json* memberOf(const json& j, const char* key) {
    const auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

QString requiredText(const json& j, const char* key) {
    const json* v = memberOf(j, key);
    if (!v) throw JsonFieldError(key, "missing");
    if (!v->is_string()) throw JsonFieldError(key, "expected a text");
    return QString::fromStdString(v->get_ref<const std::string&>());
}

// The result refers into j and is valid only as long as j is.
const json& requiredObject(const json& j, const char* key) {
    const json* v = memberOf(j, key);
    if (!v) throw JsonFieldError(key, "missing");
    if (!v->is_object()) throw JsonFieldError(key, "expected an object");
    return *v;
}

template <class T>
T readWithin(const json& value, const char* key) {
    // A nested reader does not know which member it was called for, so the key is added to the
    // error here. Catching by reference and rethrowing with a bare throw keeps that addition.
    try {
        return value.get<T>();
    } catch (JsonFieldError& e) {
        e.within(key);
        throw;
    }
}

FavoriteFileManager readFileManager(const json& j) {
    FavoriteFileManager f;
    f.name = requiredText(j, "name");
    f.id = requiredText(j, "id");
    // Absent and null both leave the custom name unset, while an empty text counts as a set name.
    if (const json* custom = memberOf(j, "customName"); custom && !custom->is_null()) {
        if (!custom->is_string()) throw JsonFieldError("customName", "expected a text");
        f.customName = QString::fromStdString(custom->get_ref<const std::string&>());
    }
    f.config = readWithin<DocumentLibraryInfo>(requiredObject(j, "config"), "config");
    f.directory = readWithin<FileManagerDirectory>(requiredObject(j, "directory"), "directory");
    return f;
}

FavoriteSearchView readSearchView(const json& j) {
    FavoriteSearchView v;
    v.name = requiredText(j, "name");
    v.id = requiredText(j, "id");
    const json* editable = memberOf(j, "editable");
    if (!editable) throw JsonFieldError("editable", "missing");
    if (!editable->is_boolean()) throw JsonFieldError("editable", "expected a boolean");
    v.editable = editable->get<bool>();
    return v;
}

QString quoted(const std::optional<QString>& text) {
    return text ? *text : QStringLiteral("null");
}

}  // namespace

FavoriteUnionError::FavoriteUnionError(const std::string& value)
    : std::runtime_error("Invalid union type \"" + value + "\"!") {}

FavoriteModel FavoriteModel::fileManager(FavoriteFileManager value) {
    return FavoriteModel(std::make_shared<const Data>(std::move(value)));
}

FavoriteModel FavoriteModel::searchView(FavoriteSearchView value) {
    return FavoriteModel(std::make_shared<const Data>(std::move(value)));
}

const QString& FavoriteModel::name() const {
    // The explicit return type matters: without it the lambda would return a copy, and the caller
    // would get a reference to a destroyed temporary.
    return std::visit([](const auto& f) -> const QString& { return f.name; }, *data_);
}

const QString& FavoriteModel::id() const {
    return std::visit([](const auto& f) -> const QString& { return f.id; }, *data_);
}

const QString& FavoriteModel::displayName() const {
    // Only the presence of the custom name is tested, so an empty one is still shown instead of
    // the name.
    if (const auto* f = asFileManager(); f && f->customName) return *f->customName;
    return name();
}

std::optional<int> FavoriteModel::searchViewId() const {
    const auto* v = asSearchView();
    if (!v) return std::nullopt;
    // toInt gives 0 on failure, so ok is what tells a real id from a bad one: "42" yields 42,
    // while "12a" or a number too large for int yields none.
    bool ok = false;
    const int id = v->id.toInt(&ok);
    return ok ? std::optional<int>(id) : std::nullopt;
}

std::size_t FavoriteModel::hash() const {
    if (const auto* f = asFileManager()) {
        // The seed is 1 here and 2 for a search view. customName goes in as text and as a flag,
        // because an unset name and an empty one give the same text yet compare unequal.
        std::size_t h =
            qHashMulti(1, f->name, f->id, f->customName.value_or(QString()), bool(f->customName));
        return h ^ (qHash(f->config) * 31) ^ (hashValue(f->directory) * 131);
    }
    const auto* v = asSearchView();
    return qHashMulti(2, v->name, v->id, v->editable);
}

QString FavoriteModel::toString() const {
    if (const auto* f = asFileManager()) {
        // A single arg call fills the places in one pass; chained calls would also replace a
        // marker such as %2 that occurs inside a name.
        return QStringLiteral(
                   "FavoriteModel.fileManager(name: %1, id: %2, customName: %3, "
                   "config: %4, directory: %5)")
            .arg(f->name, f->id, quoted(f->customName), f->config.toString(),
                 f->directory.toString());
    }
    const auto* v = asSearchView();
    return QStringLiteral("FavoriteModel.searchView(name: %1, id: %2, editable: %3)")
        .arg(v->name, v->id, v->editable ? QStringLiteral("true") : QStringLiteral("false"));
}

json FavoriteModel::toJson() const {
    json j = json::object();
    if (const auto* f = asFileManager()) {
        j["name"] = f->name.toStdString();
        j["id"] = f->id.toStdString();
        // Unset is written as null instead of being left out; readFileManager accepts either.
        j["customName"] = f->customName ? json(f->customName->toStdString()) : json(nullptr);
        j["config"] = json(f->config);
        j["directory"] = json(f->directory);
        j["runtimeType"] = "fileManager";
        return j;
    }
    const auto* v = asSearchView();
    j["name"] = v->name.toStdString();
    j["id"] = v->id.toStdString();
    j["editable"] = v->editable;
    j["runtimeType"] = "searchView";
    return j;
}

FavoriteModel FavoriteModel::fromJson(const json& j) {
    if (!j.is_object()) throw JsonFieldError("expected an object");
    const json* type = memberOf(j, FavoriteUnionError::kKey);
    // Only a text can name a kind. A number such as 5 skips this block and ends in the last throw
    // as Invalid union type "5"!
    if (type && type->is_string()) {
        const auto& name = type->get_ref<const std::string&>();
        if (name == "fileManager") return fileManager(readFileManager(j));
        if (name == "searchView") return searchView(readSearchView(j));
        throw FavoriteUnionError(name);
    }
    // An absent member reads as null; any other value as its JSON text.
    throw FavoriteUnionError(type ? type->dump() : std::string("null"));
}

}  // namespace corvanta
