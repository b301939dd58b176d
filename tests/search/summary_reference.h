// The reading of a document's title and summary before the summary around the first hit read
// only what it needs: the reference for the differential test.
#pragma once

#include "search/document_summary.h"

namespace tevra::reference {

TDocumentSummary ReadTitleAndSummaryOf(int fd, const TSummaryOptions& options);

}  // namespace tevra::reference
