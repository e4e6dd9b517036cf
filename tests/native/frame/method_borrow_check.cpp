// The method binder's borrow rules, checked by compiling one binding at a time (the native tests
// build this file once per case, with -DBINDS_<case>): a record with a borrow counter is reached
// only under a borrow of it, and written only under the exclusive one, by a method or by a slot
// written by hand; a record without a counter is never borrowed. The cases that must not build
// fail with the binder's own message.
#include "frame/bound.h"
#include "frame/method.h"

namespace kv {

struct Counted {
    long long value = 0;
    BorrowCounter borrow;
};
struct Plain {
    long long value = 0;
};

extern ClassDef counted_class;
extern ClassDef plain_class;
bool extract_counted(PyObject* obj, Counted& out);
bool extract_plain(PyObject* obj, Plain& out);

template <>
struct Bound<Counted> : BindClass<Counted, "Counted", counted_class, &extract_counted> {};
template <>
struct Bound<Plain> : BindClass<Plain, "Plain", plain_class, &extract_plain> {};

namespace {

long long reads(const Counted& c) { return c.value; }
long long writes(Counted& c) { return ++c.value; }
long long writes_by(Counted& c, double by) { return c.value += static_cast<long long>(by); }
long long reads_plain(const Plain& p) { return p.value; }
long long writes_plain(Plain& p) { return ++p.value; }

#if defined(BINDS_READER_UNDER_SHARED)
using Entry = Method<"reads", shared<&reads>>;
#elif defined(BINDS_WRITER_UNDER_EXCLUSIVE)
using Entry = Method<"writes_by", exclusive<&writes_by>, "by">;
#elif defined(BINDS_READER_OF_PLAIN)
using Entry = Method<"reads", &reads_plain>;
#elif defined(BINDS_WRITER_UNDER_SHARED)
using Entry = Method<"writes", shared<&writes>>;
#elif defined(BINDS_WRITER_WITH_ARGUMENTS_UNDER_SHARED)
using Entry = Method<"writes_by", shared<&writes_by>, "by">;
#elif defined(BINDS_WRITER_OF_PLAIN)
using Entry = Method<"writes", &writes_plain>;
#elif defined(BINDS_COUNTED_UNBORROWED)
using Entry = Method<"reads", &reads>;
#elif defined(BINDS_PLAIN_BORROWED)
using Entry = Method<"reads", shared<&reads_plain>>;
#elif defined(BINDS_SLOT_READER)
#define BINDS_SLOT
Py_ssize_t slot(PyObject* self) {
    return shared_reading<Counted>(self, -1, [](const Counted& c) { return static_cast<Py_ssize_t>(c.value); });
}
#elif defined(BINDS_SLOT_WRITER)
#define BINDS_SLOT
Py_ssize_t slot(PyObject* self) {
    return shared_reading<Counted>(self, -1, [](Counted& c) { return static_cast<Py_ssize_t>(++c.value); });
}
#else
#error "no case named"
#endif

#if defined(BINDS_SLOT)
const auto entry = &slot;
#else
const PyMethodDef entry = Entry::def<Entry::Self>();
#endif

}  // namespace

}  // namespace kv
