#pragma once

namespace corvanta {

// Lets the process keep memory it freed for its next large lists instead of handing it back to
// the system at once; called once at start-up.
void keepFreedMemoryForReuse();

}  // namespace corvanta
