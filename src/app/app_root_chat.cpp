// The AI chat's part of the application root: the chat page of the home tabs, the page's chat
// holder and threads drawer, and the file manager toolbar's "Smart chat".
#include <QLabel>

#include "app/app_root.h"
#include "app/app_router.h"
#include "app/document_properties.h"
#include "app/smart_chat_wiring.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_library/widget/library_dropdowns.h"
#include "features/file_manager/cubit/toolbar_state.h"
#include "features/file_manager/widget/toolbar/item_action_runner.h"
#include "features/file_manager/widget/toolbar/toolbar.h"
#include "features/file_manager/widget/workspace/workspace_settings_menu.h"
#include "features/home/widget/home_page.h"
#include "features/smart_chat/cubit/smart_chat_cubit.h"
#include "features/smart_chat/widget/smart_chat_page.h"
#include "features/smart_chat/widget/smart_chats_panel.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/localization.h"
#include "utils/service_registry.h"
#include "utils/service_settings.h"
#include "utils/toast_sink.h"

namespace corvanta {

// Turns registered services into the callbacks that the chat page and the threads drawer run on; a
// service that is not registered leaves its callback unset. The chat holder comes from the hook
// given to the home page: the page owns it, while the root keeps only a guarded pointer. The chat
// route and the toolbar hooks read that pointer whenever they run, so the route can show a chat
// only after the home page has asked for its holder. The callbacks keep plain pointers to registry
// services, which must therefore outlive the widgets built here.
SmartChatScreenServices App::smartChatScreens(SmartChatCubit& chat,
                                              file_manager::ToolbarCubit* toolbar) {
    SmartChatScreenServices s{chat, registry_.get<Clock>()};
    auto* libraries = registry_.find<DocumentLibrariesCubit>();
    Clock* clock = &registry_.get<Clock>();
    if (libraries) {
        s.libraryPicker = [libraries, clock](QWidget* parent,
                                             std::function<void(QString)> onChosen) -> QWidget* {
            LibraryPickerServices pickers;
            pickers.registry = libraries;
            pickers.clock = clock;
            SimpleLibrarySelect::Options options;
            options.onChanged = [onChosen](DocumentLibraryInfo library) {
                onChosen(library.lib.id);
            };
            auto* picker = new SimpleLibrarySelect(std::move(pickers), std::move(options), parent);
            picker->setObjectName(QStringLiteral("smartChatLibrary"));
            picker->setAccessibleName(corvanta::tr("common.drive"));
            return picker;
        };
        s.updatePicker = [](QWidget* widget, const QStringList& ids,
                            const std::optional<QString>& selected, bool enabled) {
            // The cast is unchecked, so this must be given only a widget that `libraryPicker`
            // returned.
            auto* picker = static_cast<SimpleLibrarySelect*>(widget);
            picker->setLibraryIds(ids);
            picker->setSelectedLibraryId(selected);
            picker->setEnabled(enabled);
        };
        s.driveConnected = [libraries](const QString& driveId) {
            return libraries->getLibrary(driveId).has_value();
        };
    }
    // The drawer and the chat route pass no toolbar holder, which leaves this callback unset.
    // `itemActions_` is tested here because the callback dereferences it later without a check of
    // its own.
    if (toolbar && itemActions_)
        s.toolbar = [this, toolbar](QWidget* parent) -> QWidget* {
            ToolbarServices t{*toolbar, registry_.get<Clock>(), itemActions_.get(),
                              itemActions_->clipboard()};
            return new Toolbar(std::move(t), file_manager::ToolbarMode::smartChat, parent);
        };
    if (auto* backend = registry_.find<BackendClient>())
        s.indexingLibraries = [backend](QStringList ids) {
            return backend->getAiIndexingLibraries(ids);
        };
    // The properties dialog of a source without a link: connected where that dialog lands.
    // A source without a web address opens as a document of its library.
    if (!openChatSourceProperties_ && registry_.isRegistered<BackendClient>())
        openChatSourceProperties_ = [this](QWidget* context,
                                           const SmartChatSourceDocument& source) {
            PropertiesArgs args;
            args.docLibId = source.driveId;
            // An empty tenant id is left out, so the field keeps its default instead of holding an
            // empty string.
            if (!source.tenantId.isEmpty()) args.tenantId = source.tenantId;
            args.fileId = source.id;
            openDocumentProperties(registry_, context, std::move(args));
        };
    // Copied after the default above is filled in. The copy belongs to this bundle: a handler
    // assigned to the member later reaches only bundles built after that.
    s.openProperties = openChatSourceProperties_;
    s.showMissingLibrary = [](QWidget* context, const QString& siteName) {
        showCheckAccountDialog(context, siteName);
    };
    if (auto* toasts = registry_.find<ToastSink>())
        s.showError = [toasts](const QString& text) {
            toasts->showToast(Toast{Toast::Kind::error, {}, text, std::nullopt});
        };
    // Read once per bundle, so a changed setting shows only in screens built afterwards.
    s.serviceConfigured = !ServiceSettings::instance()
                               .value(QLatin1String(SmartChatClient::kBaseUrlSetting))
                               .isEmpty();
    return s;
}

QWidget* App::smartChatPage(SmartChatCubit& chat, file_manager::ToolbarCubit* toolbar) {
    return new SmartChatPage(smartChatScreens(chat, toolbar));
}

void App::registerSmartChatPage() {
    // Without the chat client the route gets no page builder here.
    if (!registry_.isRegistered<SmartChatClient>()) return;
    // Reached inside the home page, which builds it with its own holder; elsewhere it shows the
    // holder of the shown home page.
    router_->setPageBuilder(QStringLiteral("SmartChatRoute"),
                            [this](const RouteMatch&, const StackEntry&, QWidget*) -> QWidget* {
                                if (smartChat_) return smartChatPage(*smartChat_, nullptr);
                                auto* empty = new QLabel(corvanta::tr("smart_chat.title"));
                                empty->setObjectName(QStringLiteral("SmartChatRoute"));
                                return empty;
                            });
}

void App::addSmartChatHooks(HomePageServices& services) {
    if (!registry_.isRegistered<SmartChatClient>()) return;
    // The hooks live in the home page's services, so they hold a guarded pointer and do nothing
    // once this root is gone.
    QPointer<App> self(this);
    services.makeSmartChat = [self](bool mobile) -> std::unique_ptr<SmartChatCubit> {
        if (!self) return nullptr;
        auto chat = makeSmartChatCubit(self->registry_, mobile);
        // Remembered before ownership passes to the caller; the pointer clears itself when the
        // caller destroys the holder. If a second holder is made while the first still lives, the
        // second is the one remembered, and destroying the first does not clear it.
        self->smartChat_ = chat.get();
        return chat;
    };
    services.smartChatDrawer = [self](SmartChatCubit& chat) -> QWidget* {
        if (!self) return nullptr;
        return new SmartChatPanelDrawer(self->smartChatScreens(chat, nullptr));
    };
}

void App::addSmartChatToolbarHooks(ToolbarServices& services) {
    QPointer<App> self(this);
    services.isAiDrive = [self](const QString& libraryId) {
        // `aiDriveIds` may hold no list yet; the checks run left to right, so that case answers
        // false before the list is read.
        return self && self->smartChat_ && self->smartChat_->state().aiDriveIds &&
               self->smartChat_->state().aiDriveIds->contains(libraryId);
    };
    services.openAiChat = [self](const QString& libraryId) {
        if (!self || !self->smartChat_) return;
        // The new chat is requested before the route opens, so the page is built over a holder
        // that already has the request.
        self->smartChat_->openNewChat(libraryId);
        self->router_->navigateToHomeChild(QStringLiteral("SmartChatRoute"));
    };
}

}  // namespace corvanta
