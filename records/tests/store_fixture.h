#pragma once

#include "records/record_store.h"
#include "records/tests/test_workspace.h"

#include <gtest/gtest.h>

#include <string>

namespace qv::records::testing {

// The default records as seeding writes them.
inline const std::string kHomeDefaults =
    "C000015000000000100 40  160 60  hsy.png\r\n"
    "C000016000000000400 40  160 60  syj.png\r\n"
    "T000012000000000150 200 213 307 dh_meal.png\r\n";
inline const std::string kOrderingDefaults =
    "002C00100000220 143 120 45  hsy.png\r\n"
    "002C00300000513 143 120 45  ydcp.png\r\n";

// A fresh workspace with TXT and TP, and a store on it.
class StoreTest : public ::testing::Test {
protected:
    TestWorkspace tw;
    RecordStore store{tw.ws()};

    std::string Layout() const { return tw.Read("TXT/layout.txt").value_or("<missing>"); }
    std::string Process() const { return tw.Read("TXT/process.txt").value_or("<missing>"); }
};

} // namespace qv::records::testing
