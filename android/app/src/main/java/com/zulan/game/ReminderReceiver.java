package com.zulan.game;

import android.app.Notification;
import android.app.NotificationChannel;
import android.app.NotificationManager;
import android.app.PendingIntent;
import android.content.BroadcastReceiver;
import android.content.Context;
import android.content.Intent;
import android.os.Build;

/** Shows a reminder the game scheduled when its time comes; a tap opens the game. */
public class ReminderReceiver extends BroadcastReceiver {
    private static final String CHANNEL = "reminders";

    static PendingIntent pending(Context c, int number, String title, String text) {
        Intent i = new Intent(c, ReminderReceiver.class);
        i.putExtra("number", number).putExtra("title", title).putExtra("text", text);
        return PendingIntent.getBroadcast(c, number, i,
                PendingIntent.FLAG_UPDATE_CURRENT | PendingIntent.FLAG_IMMUTABLE);
    }

    /** Channels came with API 26; before them a notification has none. */
    @SuppressWarnings("deprecation")
    private static Notification.Builder builder(Context c, NotificationManager nm) {
        if (Build.VERSION.SDK_INT >= 26) {
            nm.createNotificationChannel(
                    new NotificationChannel(CHANNEL, "زولان", NotificationManager.IMPORTANCE_DEFAULT));
            return new Notification.Builder(c, CHANNEL);
        }
        return new Notification.Builder(c);
    }

    @Override
    public void onReceive(Context c, Intent intent) {
        NotificationManager nm = (NotificationManager) c.getSystemService(Context.NOTIFICATION_SERVICE);
        if (nm == null) return;
        PendingIntent open = PendingIntent.getActivity(c, 0, new Intent(c, ZulanActivity.class),
                PendingIntent.FLAG_IMMUTABLE);
        Notification n = builder(c, nm)
                .setSmallIcon(android.R.drawable.star_on)
                .setContentTitle(intent.getStringExtra("title"))
                .setContentText(intent.getStringExtra("text"))
                .setContentIntent(open)
                .setAutoCancel(true)
                .build();
        nm.notify(intent.getIntExtra("number", 0), n);
    }
}
