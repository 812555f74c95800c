// The question before a deep scan when a saved record of the chosen disk is
// at hand: reuse it or scan again. Asked the same way, buttons in one order,
// from the drive page and from the results page.
#pragma once

class QWidget;

// CMessageDialog's result: ResultOk reuses, ResultCancel scans again,
// ResultClosed stays. unnamed: the record is an older one that does not say
// which disk it came from, and the question says so.
int AskReuseRecord(QWidget* parent, bool unnamed);
