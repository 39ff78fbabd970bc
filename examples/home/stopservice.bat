systemctl stop norq_scheduler.service
