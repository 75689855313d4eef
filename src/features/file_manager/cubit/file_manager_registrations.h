#pragma once

namespace corvanta {

// Registers the small interfaces through which the connection registry reaches the repository
// and tab registries (FileManagerSingleton and TabsManagerSingleton, which must be registered
// when they are used), and installs the listing holders' view of the connection registry, the
// backend and the app settings.
void registerFileManagerServices();

}  // namespace corvanta
