#pragma once

namespace corvanta {

class BackendClient;

class ActionsQueueCubit;
class Clock;
class CorvantaHydratedStorage;
class FileManagerSingleton;
class InAppNotificationUtils;
class ServiceRegistry;
struct ConversionServices;

// The transfer holders: the panel's open flag, the upload queue, the downloads with the in-app
// download, and what PDF conversion and smart upload of stored files use (answered, for the
// clipboard's paste engine). Part of start-up's registration.
ConversionServices& registerTransfers(ServiceRegistry& registry, Clock& clock,
                                      CorvantaHydratedStorage& store, ActionsQueueCubit& queue,
                                      FileManagerSingleton& listings,
                                      InAppNotificationUtils& notifications,
                                      BackendClient& backend);

}  // namespace corvanta
