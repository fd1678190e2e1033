#include "app_frame/instance_lock.h"

#include "app_frame/program_folder.h"

#include <QLockFile>

#include <memory>

namespace {
std::unique_ptr<QLockFile>& held()
{
    static std::unique_ptr<QLockFile> lock;
    return lock;
}
} // namespace

bool hold_instance_lock()
{
    const QString path = program_path(QStringLiteral("korvel.lock"));
    if (held() && held()->fileName() == path)
        return true;
    auto lock = std::make_unique<QLockFile>(path);
    // Only a copy that is still running keeps the folder, however long it runs.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    held() = std::move(lock);
    return true;
}

void release_instance_lock()
{
    held().reset();
}
