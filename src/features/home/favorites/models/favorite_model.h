#pragma once

#include <QString>
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

#include "features/storage/models/file_manager_directory.h"
#include "models/document_library_info.h"
#include "utils/json.h"

namespace corvanta {

// A favourite folder of a connected library.
struct FavoriteFileManager {
    // The folder's name when it was added.
    QString name;
    // The favourite's key.
    QString id;
    // The name the user gave it.
    std::optional<QString> customName;
    DocumentLibraryInfo config;
    // The folder without its listing.
    FileManagerDirectory directory;

    bool operator==(const FavoriteFileManager&) const = default;
};

// A favourite saved search view.
struct FavoriteSearchView {
    QString name;
    // The view's numeric id in decimal.
    QString id;
    bool editable = false;

    bool operator==(const FavoriteSearchView&) const = default;
};

// Reading a favourite whose "runtimeType" names neither kind.
class FavoriteUnionError : public std::runtime_error {
public:
    explicit FavoriteUnionError(const std::string& value);
    // The member and the class the error names.
    static constexpr const char* kKey = "runtimeType";
    static constexpr const char* kClassName = "FavoriteModel";
};

// One favourite, a folder or a search view. Immutable; copies share one record, so maps of
// thousands of favourites copy cheaply.
class FavoriteModel {
public:
    enum class Kind { fileManager, searchView };

    static FavoriteModel fileManager(FavoriteFileManager value);
    static FavoriteModel searchView(FavoriteSearchView value);

    Kind kind() const {
        return std::holds_alternative<FavoriteFileManager>(*data_) ? Kind::fileManager
                                                                   : Kind::searchView;
    }
    bool isFileManager() const { return kind() == Kind::fileManager; }
    bool isSearchView() const { return kind() == Kind::searchView; }
    // Null for the other kind.
    const FavoriteFileManager* asFileManager() const {
        return std::get_if<FavoriteFileManager>(data_.get());
    }
    const FavoriteSearchView* asSearchView() const {
        return std::get_if<FavoriteSearchView>(data_.get());
    }

    const QString& name() const;
    const QString& id() const;
    // The custom name when set, else the name.
    const QString& displayName() const;
    // The view id of a search-view favourite; none for a folder or an id that is no integer.
    std::optional<int> searchViewId() const;

    bool operator==(const FavoriteModel& other) const {
        return data_ == other.data_ || *data_ == *other.data_;
    }
    std::size_t hash() const;

    // "FavoriteModel.fileManager(name: ..., id: ..., ...)", for logs.
    QString toString() const;
    json toJson() const;
    // Throws FavoriteUnionError for an unknown "runtimeType", JsonFieldError for a missing or
    // mistyped member.
    static FavoriteModel fromJson(const json& j);

private:
    using Data = std::variant<FavoriteFileManager, FavoriteSearchView>;
    explicit FavoriteModel(std::shared_ptr<const Data> data) : data_(std::move(data)) {}
    std::shared_ptr<const Data> data_;
};

}  // namespace corvanta
