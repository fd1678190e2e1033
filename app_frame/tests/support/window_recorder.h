#pragma once
// Test registrations for the window registry: every window name opens nothing
// but records the request and the hand-over globals in force at that moment.

#include "app_frame/module_dispatcher.h"
#include "app_frame/module_registry.h"
#include "app_frame/session.h"

#include <QString>

#include <vector>

struct OpenedWindow {
    QString name;
    QString tag;
    WindowMode mode = WindowMode::Modal;
    QWidget* owner = nullptr;
    // Hand-over globals when the window was created.
    QString document_id, document_kind;  // of the window's document family, if any
    QString complaint_id, complaint_kind;
    int appliance_start_page = 0;
    QString stock_doc_id, stock_doc_kind;
};

class WindowRecorder {
public:
    // Registers a recording factory under every given name.
    explicit WindowRecorder(const QStringList& names)
    {
        clear_window_registry();
        for (const QString& name : names)
            register_window(name, [this](const WindowRequest& r) {
                OpenedWindow w{r.name, r.tag, r.mode, r.owner};
                for (const DocumentFamily& f : document_families())
                    if (r.name == QString::fromUtf16(f.window)) {
                        w.document_id = *f.id_global;
                        w.document_kind = *f.kind_global;
                    }
                w.complaint_id = g_complaint_id;
                w.complaint_kind = g_complaint_kind;
                w.appliance_start_page = g_appliance_start_page;
                w.stock_doc_id = g_stock_doc_id;
                w.stock_doc_kind = g_stock_doc_kind;
                opened.push_back(w);
                return nullptr;
            });
    }
    ~WindowRecorder() { clear_window_registry(); }

    // Every window the dispatcher and open_document know.
    static QStringList dispatcher_windows()
    {
        QStringList names;
        for (const ModuleEntry& e : module_table())
            if (e.window)
                names << QString::fromUtf16(e.window);
        for (const DocumentFamily& f : document_families())
            names << QString::fromUtf16(f.window);
        names.removeDuplicates();
        return names;
    }

    std::vector<OpenedWindow> opened;
};
