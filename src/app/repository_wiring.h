#pragma once

namespace corvanta {

// Connects the repositories' process-wide sources to the registered services: the hidden-entry
// setting and the report of a failed re-upload of an edited local copy.
void wireRepositoryServices();

}  // namespace corvanta
