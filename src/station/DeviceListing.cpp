// The devices a receiving station may take for loggers.
#include "station/DeviceListing.h"

#include <QFileInfo>

#include <utility>

namespace {

QString ExistingTarget(const QString& path)
{
    // canonicalFilePath follows links and returns empty when the file does not exist, which is
    // what makes the listing skip a path that is absent.
    return QFileInfo(path).canonicalFilePath();
}

}  // namespace

SystemDeviceListing::SystemDeviceListing() : resolve_(&ExistingTarget) {}

SystemDeviceListing::SystemDeviceListing(PortDirectory directory, Resolver resolve)
    : directory_(std::move(directory)), resolve_(std::move(resolve))
{
}

QList<PresentDevice> SystemDeviceListing::Present()
{
    QList<PresentDevice> present;
    for (const PortRecord& record : directory_.Records()) {
        // Records of kind BuiltIn are always skipped.
        if (record.kind == PortKind::BuiltIn)
            continue;
        // With no resolver the path stands for itself. The identity joins the target and the
        // serial number, so a repointed link or another serial number at the same path counts as a
        // different device.
        const QString target = resolve_ ? resolve_(record.path) : record.path;
        if (target.isEmpty())
            continue;  // named, but not there now
        present.append({record, target + QLatin1Char('\n') + record.serialNumber});
    }
    return present;
}

bool SystemDeviceListing::NeedsLooking()
{
    // A value of only whitespace counts as unset.
    return !qEnvironmentVariable(PortDirectory::EnvironmentVariable).trimmed().isEmpty();
}
