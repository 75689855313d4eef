#pragma once

#include <QString>

namespace corvanta {

// Reusable GraphQL texts.
struct BackendCommands {
    // The board query, with the document-type selection put in for its placeholder.
    static const QString& getTaskBoardsQl();
};

}  // namespace corvanta
