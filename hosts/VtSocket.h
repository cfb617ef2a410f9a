#pragma once
// Free functions over IPv4 TCP sockets identified by plain descriptors.
// Sends never raise SIGPIPE; receives and sends classify their outcome as
// done, nothing for now, or failed. A few functions keep a process-wide
// failure flag and call an optional failure callback when they fail.
// The waits poll, so they watch any open descriptor (the cancel pipe of a
// fetch may lie above 1023); an interrupted wait or timed receive goes on
// for the time left. VtSocketCreate still never hands out a descriptor
// above 1023: the host client's selector (VtSelector.h) waits in select()
// sets.
#include <netinet/in.h>

#include <cstddef>

typedef void (*VtSocketFailureCallback)(void* word);

// State and options.
int VtSocketLastFailed();
void VtSocketSetFailed();
void VtSocketSetFailureCallback(VtSocketFailureCallback callback, void* word);
void VtSocketAlarmHandler(int signalNumber);
void VtSocketSetReadAlarm(int seconds);
int VtSocketGetReadAlarm(int* seconds);
int VtSocketGetError(int fd);
int VtSocketConnectionWasRefused(int fd);
float VtSocketGetReceiveTimeout(int fd);
void SetSocketTimeout(int fd, float seconds);
void VtSocketSetTimeout(int fd, float seconds);
void VtSocketSetReuseAddress(int fd, int on);
int VtSocketSetNoDelay(int fd, int on);
void VtSocketSetTimestamps(int fd, int on);
int VtSocketSetNonBlocking(int fd, int on);
int VtSocketMakeBlocking(int fd);
int VtSocketMakeNonBlocking(int fd);
int VtSocketIsNonBlocking(int fd);
int VtSocketSetSync(int fd);

// Creating, connecting, listening, closing.
int VtSocketCreate();
int VtSocketResolve(sockaddr_in* address, const char* hostName, int port);
int VtSocketConnect(int fd, const char* hostName, int port);
int VtSocketLookupHost(char* text, const char* hostName);  // text of 17 bytes
int VtSocketBind(int fd, int port);
int VtSocketListen(int fd, int backlog);
int VtSocketOpenServer(int port, int backlog, int reuse);
int VtSocketOpenServerReuse(int port, int backlog);
int VtSocketOpenServerNoReuse(int port, int backlog);
int VtSocketAccept(int fd);
int VtSocketAcceptPending(int fd);
int VtSocketShutdownWrite(int fd);
void VtSocketAbort(int fd);
int VtSocketClose(int fd);

// Addresses; text buffers of 17 bytes.
int VtSocketGetSockPort(int fd);
const char* VtSocketGetPeerName(const sockaddr* address, char* text);
const char* VtSocketGetSockAddress(int fd, char* text);
const char* VtSocketGetPeerAddress(int fd, char* text);

// Waiting. A negative seconds value waits without limit.
int VtSocketWaitReadableSet(const int* fds, int* ready, int count, long seconds, long microseconds);
int VtSocketWaitReadableAny(const int* fds, int count, long seconds, long microseconds);
int VtSocketWaitReadable(int fd, long seconds, long microseconds);
int VtSocketHasInput(int fd);
int VtSocketWaitWritable(int fd, long seconds, long microseconds);
int VtSocketCanWrite(int fd);
int VtSocketHasException(int fd);

// Sending.
int VtSocketSend(int fd, const void* data, int length);
int VtSocketWrite(int fd, const void* data, int length);
int VtSocketWriteString(int fd, const char* text);
int VtSocketWriteByte(int fd, int value);
int VtSocketWriteShort(int fd, int value);
int VtSocketWriteInt(int fd, int value);
int VtSocketWriteFloat(int fd, float value);

// Receiving.
int VtSocketReceive(int fd, void* buffer, int size);
int VtSocketReceiveTimed(int fd, void* buffer, int size, float seconds);
int VtSocketReadAll(int fd, void* buffer, int length);
int VtSocketRead(int fd, void* buffer, int length);
int VtSocketReadByte(int fd);
int VtSocketReadShort(int fd);
int VtSocketReadInt(int fd);
char* VtSocketReadString(int fd, char* buffer, int maximum);
float VtSocketReadFloat(int fd);
void VtSocketSkip(int fd, int count);
int VtSocketReadTimed(int fd, void* buffer, int length, int* timedOut, float seconds);
int VtSocketReceiveStamped(int fd, void* buffer, int length, double* seconds);
