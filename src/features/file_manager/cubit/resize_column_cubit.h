#pragma once

#include <QString>
#include <optional>

#include "utils/cubit.h"

namespace corvanta {

// Widths of the list view's resizable columns, in logical pixels. Without a name width the
// name column takes the free width; once set, an empty last column takes it.
struct ResizeColumnState {
    std::optional<double> nameColumnWidth;
    double sizeColumnWidth = 100;
    double lastModifiedColumnWidth = 150;
    bool operator==(const ResizeColumnState&) const = default;
};

// One per list view, made with it; not stored.
class ResizeColumnCubit : public Cubit<ResizeColumnState> {
    Q_OBJECT
public:
    explicit ResizeColumnCubit(QObject* parent = nullptr) : Cubit({}, parent) {}
    // Sets the width of the "name", "size" or "lastModified" column; other keys change nothing.
    void resizeColumnOnUpdate(const QString& columnKey, double width);
    static bool isResizable(const QString& columnKey);
};

}  // namespace corvanta
