"""aiosmtpd on an address of 127.0.0.0/8 that stores every message as aiosmtpd_store.py does, and
holds back its answer to the end of data of the first message for one recipient: the message is
stored in full, "held" is printed, and the answer goes out only when a line "release" comes on
standard input, as from a server that takes a message and then keeps its sender waiting. With
"recipient" it holds back its answer to the first RCPT TO of that recipient instead: the message
has not gone over while the answer is held.

Usage: holding_smtpd.py HOST PORT FOLDER ADDRESS [recipient]. Prints "ready" once it listens and
stops when its standard input closes."""
import asyncio
import sys

from aiosmtpd.controller import Controller

from aiosmtpd_store import StoreHandler


class HoldingHandler(StoreHandler):
    def __init__(self, folder, address, at_recipient):
        super().__init__(folder)
        self.address = address.lower()
        self.at_recipient = at_recipient
        self.release = None

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.at_recipient and address.lower() == self.address:
            await self.hold()
        return await super().handle_RCPT(server, session, envelope, address, rcpt_options)

    async def handle_DATA(self, server, session, envelope):
        answer = await super().handle_DATA(server, session, envelope)
        if not self.at_recipient and self.address in (to.lower() for to in envelope.rcpt_tos):
            await self.hold()
        return answer

    async def hold(self):
        """Holds the first time only: the next send's answer goes out at once."""
        if self.release is not None:
            return
        self.release = asyncio.Event()
        print('held', flush=True)
        await self.release.wait()


def main():
    host, port, folder, address = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    handler = HoldingHandler(folder, address, sys.argv[5:] == ['recipient'])
    controller = Controller(handler, hostname=host, port=port)
    controller.start()
    print('ready', flush=True)
    for line in sys.stdin:
        if line.strip() == 'release' and handler.release is not None:
            controller.loop.call_soon_threadsafe(handler.release.set)
    controller.stop()


if __name__ == '__main__':
    main()
