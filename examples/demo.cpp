// A tour of what libkelp offers so far.
#include <unistd.h>

#include "kelp.h"

using namespace kelp::prelude;

namespace {
void out(str s) { (void)!::write(1, s.data(), s.len()); }

void out_usize(usize v) {
    char buf[20];
    usize i = sizeof buf;
    do {
        buf[--i] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    out(str::from_utf8_unchecked(buf + i, sizeof buf - i));
}

Result<int, str> parse_digit(char c) {
    if (c < '0' || c > '9') return Err(str("not a digit"));
    return Ok(c - '0');
}

Result<int, str> sum_digits(const char* s) {
    int total = 0;
    for (; *s; ++s) total += KELP_TRY(parse_digit(*s));
    return Ok(total);
}
}  // namespace

int main() {
    out("libkelp demo\n\n");

    String s = String::from("Grüße");
    s.push(U',');
    s.push_str(" world");
    s.push(U'🌍');
    out("String: ");
    out(s);
    out("  (");
    out_usize(s.len());
    out(" bytes, capacity ");
    out_usize(s.capacity());
    out(")\n");

    Vec<u64> v;
    usize last_cap = 0;
    out("Vec<u64> capacities while pushing 20 values:");
    for (u64 i = 0; i < 20; ++i) {
        v.push(i * i);
        if (v.capacity() != last_cap) {
            last_cap = v.capacity();
            out(" ");
            out_usize(last_cap);
        }
    }
    out("\n");

    Option<u64> found = v.get(7).cloned();
    out("v[7] = ");
    out_usize(found.unwrap());
    out(", v.get(99) is ");
    out(v.get(99).is_none() ? str("None") : str("Some"));
    out("\n");

    auto good = sum_digits("12345");
    auto bad = sum_digits("12x45");
    out("sum_digits(\"12345\") = ");
    out_usize(static_cast<usize>(::std::move(good).unwrap()));
    out(", sum_digits(\"12x45\") = Err(");
    out(::std::move(bad).unwrap_err());
    out(")\n");

    Box<Any> payload = Box<Any>::new_(String::from("boxed text"));
    out("Box<Any> holds a String: ");
    out(payload.is<String>() ? str("yes") : str("no"));
    out("\n");

    Arc<String> shared = Arc<String>::new_(String::from("shared"));
    Arc<String> again = shared.clone();
    out("Arc strong count: ");
    out_usize(Arc<String>::strong_count(shared));
    out("\n");

    RefCell<int> cell(1);
    *cell.borrow_mut() += 41;
    out("RefCell value: ");
    out_usize(static_cast<usize>(*cell.borrow()));
    out("\n");

    out(KELP_FORMAT("\nFormatting: [{:^9}|{:<6}|{:>5.2}] {:+} {:#x} {:?} {}\n", "centre", true, "précis", 42, 255u,
                    "quoted", KELP_FORMAT_ARGS("nested {}", U'é')));
    usize width = 12;
    String table;
    for (str name : {str("alpha"), str("beta"), str("gamma")})
        (void)KELP_WRITE(table, "  {:.<1$}{2:>4}\n", name, width, name.len());
    out(table);
    return 0;
}
