// A tour of what libkelp offers so far: vocabulary types, formatting, numbers, text, errors,
// durations and panics caught at a boundary.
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

    // Numbers: parsing with exact errors, every radix form.
    auto parsed = kelp::core::str::parse<i32>("-1234");
    auto too_big = kelp::core::str::parse<u8>("256");
    auto bad_digit = kelp::core::str::parse<i64>("12a");
    out(KELP_FORMAT("\nNumbers: {} | {:?} | {} | {:#b} {:o} {:X} {:e}\n", ::std::move(parsed).unwrap(),
                    ::std::move(too_big).unwrap_err(), ::std::move(bad_digit).unwrap_err(), 5u, 64u, 48879u,
                    1234500u));

    // Text: UTF-8 validation errors, lossy decoding, Unicode case mapping, escaped debug forms.
    const u8 broken[] = {'o', 'k', 0xE2, 0x82, '!'};
    auto checked = kelp::core::str::converts::from_utf8(broken);
    out(KELP_FORMAT("Text: {} | lossy {} | {} {} | {:?}\n", ::std::move(checked).unwrap_err(),
                    String::from_utf8_lossy(broken), kelp::alloc::str::to_uppercase("straße"), kelp::alloc::str::to_lowercase("ὈΔΥΣΣΕΎΣ"),
                    str("tab\t\"quote\" e\u0301")));

    // Structured debug output, compact and pretty.
    Vec<Option<i32>> items{Some(1), None, Some(-3)};
    out(KELP_FORMAT("Debug: {:?}\nPretty: {:#?}\n", items, items));

    // Errors of the OS layer and of C strings; durations and clocks.
    auto nul = kelp::std::ffi::CString::new_(str("a\0b"));
    auto t0 = kelp::std::time::Instant::now();
    out(KELP_FORMAT("Errors: {} | {}\n", kelp::std::io::Error::from_raw_os_error(2), ::std::move(nul).unwrap_err()));
    out(KELP_FORMAT("Durations: {:?} {:.2?} {:?}; elapsed since the errors > 0: {}\n",
                    kelp::Duration::from_nanos(1500), kelp::Duration::from_millis(1999),
                    kelp::Duration::new_(90061, 5), t0.elapsed() > kelp::Duration::from_nanos(0)));

    // A panic unwinds through C++ frames, running destructors, to the catch boundary. The default
    // hook reports it on standard error first.
    auto caught = kelp::std::panic::catch_unwind([&] { return items[7]; });
    Box<Any> panic_payload = ::std::move(caught).unwrap_err();
    out(KELP_FORMAT("Caught panic with payload: {}\n", panic_payload.downcast_ref<String>().unwrap()));
    return 0;
}
