package android;

// A stand-in for compiling the game's Java against the JDK (scripts/check-android): only what
// the game calls, with the shapes it calls them by. Nothing here runs.
public final class R {
    public static final class drawable {
        public static final int star_on = 0x01080033;
    }
}
