#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace corvanta {

// One volume of this computer: its mount paths (empty for a volume that is not mounted).
struct Volume {
    QStringList mountPaths;
    bool operator==(const Volume&) const = default;
};

class Volumes {
public:
    virtual ~Volumes() = default;
    // The one VolumesDefault, enumerated on first use and kept for the process.
    static Volumes& instance();
    virtual const std::vector<Volume>& volumes() const = 0;
    // The mount paths of the volume with the given name (on Linux: its device).
    virtual QStringList getVolumePaths(const QString& volumeName) const = 0;
};

// On Linux the volumes are the mounted file systems that hold real storage; a device mounted
// at several places is one volume with several mount paths. The setting "local.volumes" names
// folders to offer instead, each a volume of its own named by its path. The mount table is read
// when the volumes are first asked for, not when the program starts.
class VolumesDefault : public Volumes {
public:
    VolumesDefault();
    const std::vector<Volume>& volumes() const override;
    QStringList getVolumePaths(const QString& volumeName) const override;

private:
    void enumerate() const;

    mutable std::vector<Volume> volumes_;
    mutable bool enumerated_ = false;
    QStringList chosenPaths_;
};

}  // namespace corvanta
