"""aiosmtpd on an address of 127.0.0.0/8 that treats the end of each message as the local part of
its first recipient asks, up to its first "-":

  answer451, answer550  answers so, and keeps nothing;
  close                 keeps the message, then closes the connection without an answer;
  reset                 keeps the message, then resets the connection without an answer;
  silence               keeps the message, then says nothing until the client gives up;
  anything else         keeps the message and answers 250.

A kept message goes into a file of its own as aiosmtpd_store.py writes it. Once the end of a
message is dealt with, a line "ended ADDRESS" is printed (for silence: once the client has gone).

Usage: unanswering_smtpd.py HOST PORT FOLDER. Prints "ready" once it listens and stops when its
standard input closes."""
import asyncio
import socket
import struct
import sys

from aiosmtpd_store import StoreHandler, serve


def ended(address):
    print('ended', address, flush=True)


class UnansweringHandler(StoreHandler):
    async def handle_DATA(self, server, session, envelope):
        address = envelope.rcpt_tos[0]
        asked = address.split('@')[0].split('-')[0].lower()
        if asked in ('answer451', 'answer550'):
            ended(address)
            return asked[len('answer'):] + ' as asked'
        stored = await super().handle_DATA(server, session, envelope)
        connection = server.transport.get_extra_info('socket')
        if asked == 'close':
            connection.shutdown(socket.SHUT_RDWR)
        elif asked == 'reset':
            connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))
            server.transport.abort()
        elif asked == 'silence':
            try:
                await asyncio.Event().wait()
            except asyncio.CancelledError:
                # The client's end of the connection cancels the wait.
                ended(address)
                raise
        ended(address)
        return stored


def main():
    serve(UnansweringHandler(sys.argv[3]), sys.argv[1], int(sys.argv[2]))


if __name__ == '__main__':
    main()
