/*
 * Builds a library record from a face server group, passing both texts through the store helpers
 * and copying the threshold.
 */
#include "Records/FaceLibraryRef.h"

#include "Database/StoreCommon.h"

FaceLibraryRef FaceLibraryRef::fromGroup(const FaceServer_Groups &group)
{
    FaceLibraryRef library;
    store::setFieldText(library.name, store::fieldText(group.group_name));
    store::setFieldText(library.id, store::fieldText(group.group_id));
    library.threshold = group.threshold;
    return library;
}
