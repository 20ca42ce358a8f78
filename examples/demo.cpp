// A tour of what libkelp offers so far: vocabulary types, formatting, numbers, text, errors,
// paths and the environment, durations and panics caught at a boundary. It starts through the
// runtime's entry point and prints through the standard streams.
#include "kelp.h"

using namespace kelp::prelude;

namespace {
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

int demo_main() {
    KELP_PRINTLN("libkelp demo\n");

    String s = String::from("Grüße");
    s.push(U',');
    s.push_str(" world");
    s.push(U'🌍');
    KELP_PRINTLN("String: {}  ({} bytes, capacity {})", s, s.len(), s.capacity());

    Vec<u64> v;
    usize last_cap = 0;
    KELP_PRINT("Vec<u64> capacities while pushing 20 values:");
    for (u64 i = 0; i < 20; ++i) {
        v.push(i * i);
        if (v.capacity() != last_cap) {
            last_cap = v.capacity();
            KELP_PRINT(" {}", last_cap);
        }
    }
    KELP_PRINTLN("");

    Option<u64> found = v.get(7).cloned();
    KELP_PRINTLN("v[7] = {}, v.get(99) is {}", found.unwrap(), v.get(99).is_none() ? str("None") : str("Some"));

    auto good = sum_digits("12345");
    auto bad = sum_digits("12x45");
    KELP_PRINTLN("sum_digits(\"12345\") = {}, sum_digits(\"12x45\") = Err({})", ::std::move(good).unwrap(),
                 ::std::move(bad).unwrap_err());

    Box<Any> payload = Box<Any>::new_(String::from("boxed text"));
    KELP_PRINTLN("Box<Any> holds a String: {}", payload.is<String>() ? str("yes") : str("no"));

    Arc<String> shared = Arc<String>::new_(String::from("shared"));
    Arc<String> again = shared.clone();
    KELP_PRINTLN("Arc strong count: {}", Arc<String>::strong_count(shared));

    RefCell<int> cell(1);
    *cell.borrow_mut() += 41;
    KELP_PRINTLN("RefCell value: {}", *cell.borrow());

    KELP_PRINT("\nFormatting: [{:^9}|{:<6}|{:>5.2}] {:+} {:#x} {:?} {}\n", "centre", true, "précis", 42, 255u,
                    "quoted", KELP_FORMAT_ARGS("nested {}", U'é'));
    usize width = 12;
    String table;
    for (str name : {str("alpha"), str("beta"), str("gamma")})
        (void)KELP_WRITE(table, "  {:.<1$}{2:>4}\n", name, width, name.len());
    KELP_PRINT("{}", table);

    // Numbers: parsing with exact errors, every radix form.
    auto parsed = kelp::core::str::parse<i32>("-1234");
    auto too_big = kelp::core::str::parse<u8>("256");
    auto bad_digit = kelp::core::str::parse<i64>("12a");
    KELP_PRINT("\nNumbers: {} | {:?} | {} | {:#b} {:o} {:X} {:e}\n", ::std::move(parsed).unwrap(),
                    ::std::move(too_big).unwrap_err(), ::std::move(bad_digit).unwrap_err(), 5u, 64u, 48879u,
                    1234500u);

    // Text: UTF-8 validation errors, lossy decoding, Unicode case mapping, escaped debug forms.
    const u8 broken[] = {'o', 'k', 0xE2, 0x82, '!'};
    auto checked = kelp::core::str::converts::from_utf8(broken);
    KELP_PRINT("Text: {} | lossy {} | {} {} | {:?}\n", ::std::move(checked).unwrap_err(),
                    String::from_utf8_lossy(broken), kelp::alloc::str::to_uppercase("straße"), kelp::alloc::str::to_lowercase("ὈΔΥΣΣΕΎΣ"),
                    str("tab\t\"quote\" e\u0301"));

    // Structured debug output, compact and pretty.
    Vec<Option<i32>> items{Some(1), None, Some(-3)};
    KELP_PRINT("Debug: {:?}\nPretty: {:#?}\n", items, items);

    // Errors of the OS layer and of C strings; durations and clocks.
    auto nul = kelp::std::ffi::CString::new_(str("a\0b"));
    auto t0 = kelp::std::time::Instant::now();
    KELP_PRINT("Errors: {} | {}\n", kelp::std::io::Error::from_raw_os_error(2), ::std::move(nul).unwrap_err());
    KELP_PRINT("Durations: {:?} {:.2?} {:?}; elapsed since the errors > 0: {}\n",
                    kelp::Duration::from_nanos(1500), kelp::Duration::from_millis(1999),
                    kelp::Duration::new_(90061, 5), t0.elapsed() > kelp::Duration::from_nanos(0));

    // Paths are split without touching the file system; the environment goes through one lock.
    kelp::std::path::Path p("/usr/lib/x86_64-linux-gnu/libkelp.so.0");
    KELP_PRINT("Paths: {:?} | parent {} | stem {:?} | extension {:?} | join {}\n", p.components(),
               p.parent().unwrap().display(), p.file_stem().unwrap(), p.extension().unwrap(),
               kelp::std::path::Path("/tmp").join("demo.txt")->display());
    kelp::std::env::set_var("KELP_DEMO", "set by the demo");
    usize pieces = 0;
    for (auto& piece : kelp::std::env::split_paths("/usr/bin:/bin:")) pieces += piece.as_os_str().is_empty() ? 0 : 1;
    KELP_PRINT("Environment: KELP_DEMO={:?}, non-empty pieces of \"/usr/bin:/bin:\": {}, arguments: {}\n",
               kelp::std::env::var("KELP_DEMO").unwrap(), pieces, kelp::std::env::args().len());

    // A panic unwinds through C++ frames, running destructors, to the catch boundary. The default
    // hook reports it on standard error first.
    auto caught = kelp::std::panic::catch_unwind([&] { return items[7]; });
    Box<Any> panic_payload = ::std::move(caught).unwrap_err();
    KELP_PRINT("Caught panic with payload: {}\n", panic_payload.downcast_ref<String>().unwrap());
    return 0;
}

int main(int argc, char** argv) { return kelp::std::rt::run(demo_main, argc, argv); }
