// Cutting the record's source citation (SourceText) into the Journal,
// Volume, Issue, Pages and Editors slots; each document type names its cut
// (DocTypes in cas_fieldparse.cpp).
#pragma once

// A journal's: journal, volume, issue and pages.
void SplitJournalSource();
// The name only, up to the last comma.
void SplitOtherSource();
// A book's: editors (after "EDITED BY:"), name and pages.
void SplitBookSource();
