#include "preview/preview_checks.h"

namespace qv {

bool RunPreviewChecks(const records::RecordStore& store, std::vector<std::string>& notice) {
    return store.CheckCatalogueFiles(notice) && store.CheckPicturesExist(records::kHomeFile, notice) &&
           store.CheckPicturesExist(records::kOrderingFile, notice);
}

} // namespace qv
