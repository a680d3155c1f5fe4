// The ALSA sequencer functions the MIDI service uses, opened when it first talks to ALSA; a run
// on the simulated controller never loads them.
#include "platform/linux/OnDemandLibrary.h"

#include <alsa/asoundlib.h>

#include <cerrno>

namespace
{
// One object serves all the functions below. It is initialized at compile time, so it is ready
// even for calls made while other files' globals are being constructed.
constinit VX::Platform::Detail::OnDemandLibrary g_alsa("libasound.so.2");
} // namespace

// The functions below have no return statement of their own, so the expansion has to return for
// them. The failure value must therefore convert to the function's result type.
#define VX_ALSA(failure, name, ...) VX_CALL_ON_DEMAND(g_alsa, failure, name, __VA_ARGS__)
// ALSA reports errors as negative errno values, so a caller's test for a result below zero catches
// a missing library too.
#define VX_ALSA_INT(name, ...) VX_ALSA(-ENOSYS, name, __VA_ARGS__)

extern "C"
{

// Go by the result before using *handle: nothing in this function sets it on failure.
int snd_seq_open(snd_seq_t** handle, const char* name, int streams, int mode)
{
    VX_ALSA_INT(snd_seq_open, handle, name, streams, mode);
}
int snd_seq_close(snd_seq_t* handle) { VX_ALSA_INT(snd_seq_close, handle); }
int snd_seq_client_id(snd_seq_t* handle) { VX_ALSA_INT(snd_seq_client_id, handle); }
int snd_seq_set_client_name(snd_seq_t* seq, const char* name) { VX_ALSA_INT(snd_seq_set_client_name, seq, name); }
int snd_seq_create_simple_port(snd_seq_t* seq, const char* name, unsigned int caps, unsigned int type)
{
    VX_ALSA_INT(snd_seq_create_simple_port, seq, name, caps, type);
}
int snd_seq_delete_simple_port(snd_seq_t* seq, int port) { VX_ALSA_INT(snd_seq_delete_simple_port, seq, port); }
int snd_seq_connect_from(snd_seq_t* seq, int myPort, int srcClient, int srcPort)
{
    VX_ALSA_INT(snd_seq_connect_from, seq, myPort, srcClient, srcPort);
}
int snd_seq_connect_to(snd_seq_t* seq, int myPort, int destClient, int destPort)
{
    VX_ALSA_INT(snd_seq_connect_to, seq, myPort, destClient, destPort);
}
// Answers 0 and not an error here, because callers size an array with the count and a negative
// number would turn into a huge one.
int snd_seq_poll_descriptors_count(snd_seq_t* handle, short events)
{
    VX_ALSA(0, snd_seq_poll_descriptors_count, handle, events);
}
// Zero entries filled, in step with the count above.
int snd_seq_poll_descriptors(snd_seq_t* handle, struct pollfd* pfds, unsigned int space, short events)
{
    VX_ALSA(0, snd_seq_poll_descriptors, handle, pfds, space, events);
}
int snd_seq_event_input(snd_seq_t* handle, snd_seq_event_t** ev) { VX_ALSA_INT(snd_seq_event_input, handle, ev); }
int snd_seq_event_output_direct(snd_seq_t* handle, snd_seq_event_t* ev)
{
    VX_ALSA_INT(snd_seq_event_output_direct, handle, ev);
}
// Loops over clients run until the result is negative, so the failure value ends them at once; the
// same holds for the ports below.
int snd_seq_query_next_client(snd_seq_t* handle, snd_seq_client_info_t* info)
{
    VX_ALSA_INT(snd_seq_query_next_client, handle, info);
}
int snd_seq_query_next_port(snd_seq_t* handle, snd_seq_port_info_t* info)
{
    VX_ALSA_INT(snd_seq_query_next_port, handle, info);
}
int snd_seq_get_any_port_info(snd_seq_t* handle, int client, int port, snd_seq_port_info_t* info)
{
    VX_ALSA_INT(snd_seq_get_any_port_info, handle, client, port, info);
}

// This is the size of an opaque struct, used to reserve room for it. After a failure the room is
// empty and must not be read or written.
size_t snd_seq_client_info_sizeof() { VX_ALSA(0, snd_seq_client_info_sizeof); }
int snd_seq_client_info_get_client(const snd_seq_client_info_t* info)
{
    VX_ALSA_INT(snd_seq_client_info_get_client, info);
}
// The name can be null on failure, so test it before building a string from it.
const char* snd_seq_client_info_get_name(snd_seq_client_info_t* info)
{
    VX_ALSA(nullptr, snd_seq_client_info_get_name, info);
}
// void() is an expression of type void, which lets a function without a result use the same macro
// as the others. A failure goes unreported here.
void snd_seq_client_info_set_client(snd_seq_client_info_t* info, int client)
{
    VX_ALSA(void(), snd_seq_client_info_set_client, info, client);
}
size_t snd_seq_port_info_sizeof() { VX_ALSA(0, snd_seq_port_info_sizeof); }
// Without capability bits a port looks neither readable nor writable, so a search by capability
// passes it over.
unsigned int snd_seq_port_info_get_capability(const snd_seq_port_info_t* info)
{
    VX_ALSA(0, snd_seq_port_info_get_capability, info);
}
const char* snd_seq_port_info_get_name(const snd_seq_port_info_t* info)
{
    VX_ALSA(nullptr, snd_seq_port_info_get_name, info);
}
int snd_seq_port_info_get_port(const snd_seq_port_info_t* info) { VX_ALSA_INT(snd_seq_port_info_get_port, info); }
void snd_seq_port_info_set_client(snd_seq_port_info_t* info, int client)
{
    VX_ALSA(void(), snd_seq_port_info_set_client, info, client);
}
void snd_seq_port_info_set_port(snd_seq_port_info_t* info, int port)
{
    VX_ALSA(void(), snd_seq_port_info_set_port, info, port);
}

// As with snd_seq_open, *rdev is usable only after a result that is not negative.
int snd_midi_event_new(size_t bufsize, snd_midi_event_t** rdev) { VX_ALSA_INT(snd_midi_event_new, bufsize, rdev); }
void snd_midi_event_free(snd_midi_event_t* dev) { VX_ALSA(void(), snd_midi_event_free, dev); }
void snd_midi_event_no_status(snd_midi_event_t* dev, int on) { VX_ALSA(void(), snd_midi_event_no_status, dev, on); }
void snd_midi_event_reset_encode(snd_midi_event_t* dev) { VX_ALSA(void(), snd_midi_event_reset_encode, dev); }
void snd_midi_event_reset_decode(snd_midi_event_t* dev) { VX_ALSA(void(), snd_midi_event_reset_decode, dev); }
// A good result is the number of bytes taken from buf. Zero would look like a call that made no
// progress, hence the negative failure value.
long snd_midi_event_encode(snd_midi_event_t* dev, const unsigned char* buf, long count, snd_seq_event_t* ev)
{
    VX_ALSA(-ENOSYS, snd_midi_event_encode, dev, buf, count, ev);
}
// A good result is the number of bytes written to buf, so check the sign before using it as a
// length.
long snd_midi_event_decode(snd_midi_event_t* dev, unsigned char* buf, long count, const snd_seq_event_t* ev)
{
    VX_ALSA(-ENOSYS, snd_midi_event_decode, dev, buf, count, ev);
}

} // extern "C"
