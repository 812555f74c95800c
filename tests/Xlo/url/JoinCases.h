// The query-joining table, shared by the joining function's test and the
// exported opener's test.
#pragma once

namespace {

// One row: the address, the identifier to join and the address expected afterwards; why names the
// row in a trace.
struct JoinCase {
    const char* why;
    const char* url;
    const char* mid;
    const char* expected;
};

// A "?" or "&" is added only when the address does not already end in one; an empty identifier
// leaves the address alone; a _mid parameter already present, first or later, is kept; only a
// whole parameter named _mid counts, so my_mid still gets _mid=X appended.
const JoinCase kJoinCases[] = {
    {"no query yet", "https://x.example/page", "X", "https://x.example/page?_mid=X"},
    {"ends in ?", "https://x.example/page?", "X", "https://x.example/page?_mid=X"},
    {"query without &", "https://x.example/page?a=1", "X", "https://x.example/page?a=1&_mid=X"},
    {"ends in &", "https://x.example/page?a=1&", "X", "https://x.example/page?a=1&_mid=X"},
    {"& in the middle", "https://x.example/page?a=1&b=2", "X", "https://x.example/page?a=1&b=2&_mid=X"},
    {"& in the middle and at the end", "https://x.example/p?a=1&b=2&", "X", "https://x.example/p?a=1&b=2&_mid=X"},
    {"no identifier", "https://x.example/page?a=1", "", "https://x.example/page?a=1"},
    {"identifier already there", "https://x.example/page?_mid=Y", "X", "https://x.example/page?_mid=Y"},
    {"identifier already there later", "https://x.example/p?a=1&_mid=Y", "X", "https://x.example/p?a=1&_mid=Y"},
    {"a parameter that only ends in _mid", "https://x.example/p?my_mid=Y", "X", "https://x.example/p?my_mid=Y&_mid=X"},
};

}  // namespace
