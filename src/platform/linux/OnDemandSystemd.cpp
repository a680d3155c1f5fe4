// The functions of libsystemd's bus the file portal uses, opened at the first file dialog.
#include "platform/linux/OnDemandLibrary.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdarg>

namespace
{
// Shared by all the bus functions below and initialized at compile time, so no order of
// construction matters.
constinit VX::Platform::Detail::OnDemandLibrary g_systemd("libsystemd.so.0");
} // namespace

// The bus functions report errors as negative errno values, so a missing library reaches callers
// through the checks they make anyway.
#define VX_BUS(name, ...) VX_CALL_ON_DEMAND(g_systemd, -ENOSYS, name, __VA_ARGS__)
#define VX_BUS_POINTER(name, ...) VX_CALL_ON_DEMAND(g_systemd, nullptr, name, __VA_ARGS__)

// The functions with variable arguments pass them on to the library's va_list forms.
namespace
{
// The macro returns from the function it stands in. Keeping it in a helper of its own lets the
// variadic caller get the result back and still reach its va_end.
int AppendList(sd_bus_message* m, const char* types, va_list ap)
{
    VX_BUS(sd_bus_message_appendv, m, types, ap);
}
// Here the list holds pointers that the values are written to, not the values themselves.
int ReadList(sd_bus_message* m, const char* types, va_list ap)
{
    VX_BUS(sd_bus_message_readv, m, types, ap);
}
// The list starts after types and holds the arguments for the message body; the parameters before
// it are passed on one by one.
int CallMethodAsyncList(sd_bus* bus, sd_bus_slot** slot, const char* destination, const char* path,
                        const char* interface, const char* member, sd_bus_message_handler_t callback, void* userdata,
                        const char* types, va_list ap)
{
    VX_BUS(sd_bus_call_method_asyncv, bus, slot, destination, path, interface, member, callback, userdata, types, ap);
}
} // namespace

extern "C"
{

// *ret is usable only when the result is not negative.
int sd_bus_open_user(sd_bus** ret) { VX_BUS(sd_bus_open_user, ret); }
// The library's function gives null as well, so assigning the result back clears the caller's
// pointer in both cases.
sd_bus* sd_bus_flush_close_unref(sd_bus* bus) { VX_BUS_POINTER(sd_bus_flush_close_unref, bus); }
int sd_bus_call_async(sd_bus* bus, sd_bus_slot** slot, sd_bus_message* m, sd_bus_message_handler_t callback,
                      void* userdata, uint64_t usec)
{
    VX_BUS(sd_bus_call_async, bus, slot, m, callback, userdata, usec);
}
int sd_bus_get_fd(sd_bus* bus) { VX_BUS(sd_bus_get_fd, bus); }
// The library writes a point on the monotonic clock, not a duration, so subtract the present time
// before handing it to poll.
int sd_bus_get_timeout(sd_bus* bus, uint64_t* timeout_usec) { VX_BUS(sd_bus_get_timeout, bus, timeout_usec); }
// A positive result means that work was done and more may be waiting: repeat until it is zero or
// negative.
int sd_bus_process(sd_bus* bus, sd_bus_message** r) { VX_BUS(sd_bus_process, bus, r); }
int sd_bus_flush(sd_bus* bus) { VX_BUS(sd_bus_flush, bus); }
int sd_bus_get_unique_name(sd_bus* bus, const char** unique) { VX_BUS(sd_bus_get_unique_name, bus, unique); }
int sd_bus_match_signal(sd_bus* bus, sd_bus_slot** ret, const char* sender, const char* path, const char* interface,
                        const char* member, sd_bus_message_handler_t callback, void* userdata)
{
    VX_BUS(sd_bus_match_signal, bus, ret, sender, path, interface, member, callback, userdata);
}
sd_bus_slot* sd_bus_slot_unref(sd_bus_slot* slot) { VX_BUS_POINTER(sd_bus_slot_unref, slot); }

// The caller owns the new message and gives it back with sd_bus_message_unref.
int sd_bus_message_new_method_call(sd_bus* bus, sd_bus_message** m, const char* destination, const char* path,
                                   const char* interface, const char* member)
{
    VX_BUS(sd_bus_message_new_method_call, bus, m, destination, path, interface, member);
}
sd_bus_message* sd_bus_message_unref(sd_bus_message* m) { VX_BUS_POINTER(sd_bus_message_unref, m); }
// The string belongs to the message and must not be used after the message is released; the same
// goes for the sender and the error below.
const char* sd_bus_message_get_path(sd_bus_message* m) { VX_BUS_POINTER(sd_bus_message_get_path, m); }
const char* sd_bus_message_get_sender(sd_bus_message* m) { VX_BUS_POINTER(sd_bus_message_get_sender, m); }
const sd_bus_error* sd_bus_message_get_error(sd_bus_message* m) { VX_BUS_POINTER(sd_bus_message_get_error, m); }
// Answers 0 where the others answer -ENOSYS: a negative number is not zero, so a plain truth test
// would take it for a yes.
int sd_bus_message_is_method_error(sd_bus_message* m, const char* name)
{
    VX_CALL_ON_DEMAND(g_systemd, 0, sd_bus_message_is_method_error, m, name);
}
int sd_bus_message_append_array(sd_bus_message* m, char type, const void* ptr, size_t size)
{
    VX_BUS(sd_bus_message_append_array, m, type, ptr, size);
}
// Each opened container has to be closed before the message is sent, the innermost first.
int sd_bus_message_open_container(sd_bus_message* m, char type, const char* contents)
{
    VX_BUS(sd_bus_message_open_container, m, type, contents);
}
int sd_bus_message_close_container(sd_bus_message* m) { VX_BUS(sd_bus_message_close_container, m); }
// The array and its strings are allocated for the caller, who frees them.
int sd_bus_message_read_strv(sd_bus_message* m, char*** l) { VX_BUS(sd_bus_message_read_strv, m, l); }
int sd_bus_message_skip(sd_bus_message* m, const char* types) { VX_BUS(sd_bus_message_skip, m, types); }
int sd_bus_message_enter_container(sd_bus_message* m, char type, const char* contents)
{
    VX_BUS(sd_bus_message_enter_container, m, type, contents);
}
int sd_bus_message_exit_container(sd_bus_message* m) { VX_BUS(sd_bus_message_exit_container, m); }


// The types string alone tells how many arguments are taken and how wide each is: "su" takes a
// string pointer and then a 32-bit number. A mismatch reads wrong memory.
int sd_bus_message_append(sd_bus_message* m, const char* types, ...)
{
    va_list ap;
    va_start(ap, types);
    // The result is held in a variable because va_end must run before the function returns.
    const int result = AppendList(m, types, ap);
    va_end(ap);
    return result;
}

// Each argument must be a pointer to a variable of the type its letter names, for instance a
// uint32_t* for "u".
int sd_bus_message_read(sd_bus_message* m, const char* types, ...)
{
    va_list ap;
    va_start(ap, types);
    const int result = ReadList(m, types, ap);
    va_end(ap);
    return result;
}

// The destination, path, interface and member are fixed parameters; only the body's values follow
// types, as in sd_bus_message_append.
int sd_bus_call_method_async(sd_bus* bus, sd_bus_slot** slot, const char* destination, const char* path,
                             const char* interface, const char* member, sd_bus_message_handler_t callback,
                             void* userdata, const char* types, ...)
{
    va_list ap;
    va_start(ap, types);
    const int result =
        CallMethodAsyncList(bus, slot, destination, path, interface, member, callback, userdata, types, ap);
    va_end(ap);
    return result;
}

} // extern "C"
