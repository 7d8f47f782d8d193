namespace marl
{

bool WineRepaints::runningUnderWine()
{
   #if JUCE_WINDOWS
    // Wine's own ntdll exports its version; Windows' never does.
    static const bool underWine = []
    {
        juce::DynamicLibrary ntdll ("ntdll.dll");
        return ntdll.getFunction ("wine_get_version") != nullptr;
    }();
    return underWine;
   #else
    return false;
   #endif
}

std::shared_ptr<WineRepaints> WineRepaints::whileUnderWine()
{
    if (! runningUnderWine())
        return {};

    // Only the message thread opens editors: no lock is needed around the shared pump.
    JUCE_ASSERT_MESSAGE_THREAD
    static std::weak_ptr<WineRepaints> running;

    auto pump = running.lock();
    if (pump == nullptr)
    {
        pump = std::make_shared<WineRepaints>();
        running = pump;
    }
    return pump;
}

WineRepaints::WineRepaints()
    : timer ([]
             {
                 // A peer's repaint may deliver messages that close other windows: go through a
                 // copy of the list, and skip peers that are gone by the time their turn comes.
                 juce::Array<juce::ComponentPeer*> peers;
                 for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
                     peers.add (juce::ComponentPeer::getPeer (i));

                 for (auto* peer : peers)
                     if (juce::ComponentPeer::isValidPeer (peer))
                         peer->performAnyPendingRepaintsNow();
             })
{
    timer.startTimerHz (60);
}

} // namespace marl
